"""The crash screen drawn with pygame, as a peer for the game's own frame.

One frame: a surface of the back buffer's size (466 x 489, the headless
window's outer size) filled black; 3,321 bars, 41 columns of 81 cells of
10 x 5 pixels, each of random height r from 0 to 4 (0 none, 1 and 2 a solid
grey bar, 3 and 4 a grey outline with a black inside); "Bomb!!" in red on a
black box at (0, 0); then the top-left 400 x 400 blitted into a 450 x 450
client area at (25, 25).

  peer_crash_screen.py STYLE [FRAMES]

STYLE is how the frame is written:
  idiomatic  as the pygame documentation shows it: pygame.draw.rect for every
             bar, random.randrange, the caption rendered every frame
  careful    as a user who measured would write it: Surface.fill for the solid
             bars, one pygame.draw.rect outline call per hollow bar, a cheap
             random call, every name bound locally, the caption rendered once
  numpy      the bars computed as one numpy array per frame and written
             straight into the surface's pixels, the caption rendered once
Prints the CPU seconds per frame over FRAMES frames (default 300) as
"cpu_seconds_per_frame X". Run with SDL_VIDEODRIVER=dummy; no window opens.
"""
import os
import random
import sys
import time

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
import pygame  # noqa: E402

BUFFER_SIZE = (466, 489)
FIELD = 400
COLUMNS, ROWS = FIELD // 10 + 1, FIELD // 5 + 1
GREY = (170, 170, 170)
RED = (255, 0, 0)
BLACK = (0, 0, 0)
FIELD_BOX = pygame.Rect(0, 0, FIELD, FIELD)


def idiomatic(buffer, client, font, rng):
    buffer.fill(BLACK)
    for i in range(COLUMNS):
        for j in range(ROWS):
            r = rng.randrange(5)
            if r == 0:
                continue
            box = (10 * i, 5 * j, 10, r)
            if r <= 2:
                pygame.draw.rect(buffer, GREY, box)
            else:
                pygame.draw.rect(buffer, GREY, box, 1)
    buffer.blit(font.render("Bomb!!", True, RED, BLACK), (0, 0))
    client.blit(buffer, (25, 25), FIELD_BOX)


def make_careful(buffer, client, font, rng):
    caption = font.render("Bomb!!", True, RED, BLACK)
    grey = buffer.map_rgb(GREY)

    def frame(fill=buffer.fill, outline=pygame.draw.rect, blit=buffer.blit, rand=rng.random,
              columns=range(0, 10 * COLUMNS, 10), rows=range(0, 5 * ROWS, 5)):
        fill(0)
        for x in columns:
            for y in rows:
                r = int(rand() * 5)
                if r == 0:
                    continue
                if r <= 2:
                    fill(grey, (x, y, 10, r))
                else:
                    outline(buffer, grey, (x, y, 10, r), 1)
        blit(caption, (0, 0))
        client.blit(buffer, (25, 25), FIELD_BOX)

    return frame


def make_numpy(buffer, client, font, seed):
    import numpy as np
    import pygame.surfarray

    caption = font.render("Bomb!!", True, RED, BLACK)
    grey = buffer.map_rgb(GREY)
    rng = np.random.default_rng(seed)
    column = np.arange(10).reshape(1, 10, 1, 1)
    line = np.arange(5).reshape(1, 1, 1, 5)
    edge_column = (column == 0) | (column == 9)

    def frame():
        r = rng.integers(0, 5, size=(COLUMNS, ROWS)).reshape(COLUMNS, 1, ROWS, 1)
        bars = (line < r) & ((r <= 2) | (line == 0) | (line == r - 1) | edge_column)
        pixels = pygame.surfarray.pixels2d(buffer)  # (x, y), the surface's own memory
        pixels.fill(0)
        pixels[:10 * COLUMNS, :5 * ROWS].reshape(COLUMNS, 10, ROWS, 5)[...] = np.where(bars, grey, 0)
        del pixels  # unlocks the surface for the blits
        buffer.blit(caption, (0, 0))
        client.blit(buffer, (25, 25), FIELD_BOX)

    return frame


def main():
    style = sys.argv[1] if len(sys.argv) > 1 else "idiomatic"
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    pygame.display.init()  # the dummy video driver; no sound
    pygame.font.init()
    font = pygame.font.Font(None, 54)  # pygame's own face, a 37-pixel cell like our 40
    buffer = pygame.Surface(BUFFER_SIZE, 0, 32)
    client = pygame.Surface((450, 450), 0, 32)
    if style == "idiomatic":
        rng = random.Random(1)
        frame = lambda: idiomatic(buffer, client, font, rng)  # noqa: E731
    elif style == "careful":
        frame = make_careful(buffer, client, font, random.Random(1))
    elif style == "numpy":
        frame = make_numpy(buffer, client, font, 1)
    else:
        sys.exit("unknown style %r: idiomatic, careful or numpy" % style)
    frame()  # the first frame loads the face and warms every cache
    start = time.process_time()
    for _ in range(frames):
        frame()
    spent = time.process_time() - start
    print("cpu_seconds_per_frame %.9f" % (spent / frames))
    pygame.quit()


if __name__ == "__main__":
    main()
