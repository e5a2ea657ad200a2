// The stage editor's search, in a Web Worker of its own so that the page
// stays responsive: it starts the stage module and rates one stage a
// message. What it posts back:
//   { progress }            the search's counts, a few times a second
//   { answer, ms, memory }  the rating, how long it took and the module's
//                           memory then (WebAssembly memory only grows, so
//                           this is the most the search took)
//   { failed }              the module could not start
// The page ends the worker to stop a search.
"use strict";
importScripts("KelvaroStage.js");

const started = KelvaroStage({
  onSearchProgress: text => postMessage({ progress: JSON.parse(text) }),
});

onmessage = async ({ data }) => {
  let stage;
  try {
    stage = await started;
  } catch (error) {
    postMessage({ failed: String(error && error.message || error) });
    return;
  }
  const begun = performance.now();
  const answer = stage.ccall("kelvaro_search_rate", "string", ["array", "number"], [data.bytes, data.maxStates]);
  postMessage({ answer: JSON.parse(answer), ms: performance.now() - begun, memory: stage.HEAPU8.length });
};
