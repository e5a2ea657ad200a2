"""The crash screen drawn with pygame, as a peer for the game's own frame.

One frame: a surface of the back buffer's size (466 x 489, the headless
window's outer size) filled black; 3,321 bars, 41 columns of 81 cells of
10 x 5 pixels, each of random height r from 0 to 4 (0 none, 1 and 2 a solid
grey bar, 3 and 4 a grey outline with a black inside); "Bomb!!" in red on a
black box at (0, 0); then the top-left 400 x 400 blitted into a 450 x 450
client area at (25, 25). Prints the CPU seconds per frame over N frames
(the first argument, default 300) as "cpu_seconds_per_frame X".
Run with SDL_VIDEODRIVER=dummy; no window is opened.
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
GREY = (170, 170, 170)
RED = (255, 0, 0)
BLACK = (0, 0, 0)


def draw_frame(buffer, client, font, rng):
    buffer.fill(BLACK)
    for i in range(FIELD // 10 + 1):
        for j in range(FIELD // 5 + 1):
            r = rng.randrange(5)
            if r == 0:
                continue
            box = (10 * i, 5 * j, 10, r)
            if r <= 2:
                pygame.draw.rect(buffer, GREY, box)
            else:
                pygame.draw.rect(buffer, GREY, box, 1)
    buffer.blit(font.render("Bomb!!", True, RED, BLACK), (0, 0))
    client.blit(buffer, (25, 25), pygame.Rect(0, 0, FIELD, FIELD))


def main():
    frames = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    pygame.display.init()  # the dummy video driver; no sound
    pygame.font.init()
    font = pygame.font.Font(None, 54)  # pygame's own face, a 37-pixel cell like our 40
    buffer = pygame.Surface(BUFFER_SIZE, 0, 32)
    client = pygame.Surface((450, 450), 0, 32)
    rng = random.Random(1)
    draw_frame(buffer, client, font, rng)  # the first frame loads the face
    start = time.process_time()
    for _ in range(frames):
        draw_frame(buffer, client, font, rng)
    spent = time.process_time() - start
    print("cpu_seconds_per_frame %.9f" % (spent / frames))
    pygame.quit()


if __name__ == "__main__":
    main()
