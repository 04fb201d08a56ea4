/* Starts a program and times its first frame on the X display: the moment every given screen
   point shows the picture's colour there, read from the root window (XGetImage), so any program
   is measured the same way, from outside.

   splash_watch_x11 [--timeout MS] --point X Y RRGGBB [--point ...] -- PROGRAM [ARGUMENT...]

   Prints one line, in milliseconds from just before the program was started (posix_spawn):
     spawn_to_window  until a top-level window of the picture's size is mapped (any program's)
     spawn_to_frame   until the frame is on the screen
   then ends the program (SIGKILL) and exits with 0; 1 on a timeout or a usage error. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

#define MAX_POINTS 16

struct Point {
    int x, y;
    unsigned long rgb;
};

static double now_ms(void) {
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return (double)time.tv_sec * 1e3 + (double)time.tv_nsec / 1e6;
}

static unsigned long pixel_rgb(Display* display, Window root, int x, int y) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0UL;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF; /* a TrueColor 24-bit screen */
    XDestroyImage(image);
    return pixel;
}

/* Whether a mapped child of the root (a top-level window) has this size. */
static int window_of_size_mapped(Display* display, Window root, int width, int height) {
    Window parent, *children = NULL;
    unsigned int count = 0;
    int found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            attributes.width == width && attributes.height == height)
            found = 1;
    }
    if (children)
        XFree(children);
    return found;
}

int main(int argc, char** argv) {
    struct Point points[MAX_POINTS];
    int point_count = 0, timeout = 20000, width = 0, height = 0, at = 1;
    for (; at < argc && strcmp(argv[at], "--") != 0; ++at) {
        if (strcmp(argv[at], "--timeout") == 0 && at + 1 < argc) {
            timeout = atoi(argv[++at]);
        } else if (strcmp(argv[at], "--size") == 0 && at + 2 < argc) {
            width = atoi(argv[at + 1]);
            height = atoi(argv[at + 2]);
            at += 2;
        } else if (strcmp(argv[at], "--point") == 0 && at + 3 < argc && point_count < MAX_POINTS) {
            points[point_count].x = atoi(argv[at + 1]);
            points[point_count].y = atoi(argv[at + 2]);
            points[point_count].rgb = strtoul(argv[at + 3], NULL, 16);
            ++point_count;
            at += 3;
        } else {
            break;
        }
    }
    if (at + 1 >= argc || strcmp(argv[at], "--") != 0 || point_count == 0) {
        fputs("error usage\n", stdout);
        return 1;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fputs("error no display\n", stdout);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    pid_t child;
    const double spawned = now_ms();
    if (posix_spawn(&child, argv[at + 1], NULL, NULL, argv + at + 1, environ) != 0) {
        fputs("error start\n", stdout);
        return 1;
    }
    double window_at = -1, frame_at = -1;
    int ended = 0;
    const struct timespec pause = {0, 1000000};
    for (;;) {
        const double now = now_ms();
        if (window_at < 0 && width > 0 && window_of_size_mapped(display, root, width, height))
            window_at = now;
        int shown = 1;
        for (int i = 0; i < point_count && shown; ++i)
            shown = pixel_rgb(display, root, points[i].x, points[i].y) == points[i].rgb;
        if (shown) {
            frame_at = now_ms(); /* the frame is surely on the screen by now */
            if (window_at < 0 && width > 0)
                window_at = frame_at; /* mapped and drawn since the last look */
            break;
        }
        if (waitpid(child, NULL, WNOHANG) == child) {
            ended = 1;
            break;
        }
        if (now - spawned > timeout)
            break;
        nanosleep(&pause, NULL);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, NULL, 0);
    }
    XCloseDisplay(display);
    if (frame_at < 0) {
        fputs("error no-frame\n", stdout);
        return 1;
    }
    printf("spawn_to_window=%.3f spawn_to_frame=%.3f\n", window_at < 0 ? -1.0 : window_at - spawned,
           frame_at - spawned);
    return 0;
}
