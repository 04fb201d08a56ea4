/* Starts a program and times its first window on the X display from outside: the moment a
   top-level window whose title holds the given text is mapped. Then, after a pause in which the
   application goes on starting (so that it loads what a user's first minute loads), it asks that
   window to close as a window manager does (WM_DELETE_WINDOW) and times the program's end.

   window_watch_x11 [--timeout MS] [--settle MS] --title TEXT -- PROGRAM [ARGUMENT...]

   Prints one line, in milliseconds:
     spawn_to_window  from just before the program was started (posix_spawn) to the window
     cpu_to_window    the processor time (user and system, all threads) the program had used by
                      then, which moves far less than the span when other work shares the machine
     close_to_exit    from the request to close to the program's end
     status           the program's exit status
   and exits with 0; 1 on a timeout (the program is killed) or a usage error. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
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

static double now_ms(void) {
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return (double)time.tv_sec * 1e3 + (double)time.tv_nsec / 1e6;
}

/* A mapped top-level window (a child of the root: there is no window manager) whose title holds
   the text; 0 for none. */
static Window titled_window(Display* display, Window root, const char* text) {
    Window parent, *children = NULL, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        char* name = NULL;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &name) && name) {
            if (strstr(name, text))
                found = children[i];
        }
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return found;
}

static void ask_to_close(Display* display, Window window) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

/* The process's user and system time so far, from /proc/<pid>/stat, in milliseconds. */
static double processor_ms(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* file = fopen(path, "r");
    if (!file)
        return -1;
    char text[4096];
    const size_t length = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[length] = '\0';
    /* The fields after the command name (which may hold blanks) in parentheses: state is the 3rd
       field, utime the 14th and stime the 15th. */
    const char* rest = strrchr(text, ')');
    unsigned long user = 0, system = 0;
    if (!rest || sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return -1;
    return (double)(user + system) * 1e3 / (double)sysconf(_SC_CLK_TCK);
}

static int usage(void) {
    fprintf(stderr, "usage: window_watch_x11 [--timeout MS] [--settle MS] --title TEXT -- PROGRAM [ARGUMENT...]\n");
    return 1;
}

int main(int argc, char** argv) {
    int timeout = 60000, settle = 0, at = 1;
    const char* title = NULL;
    for (; at < argc && strcmp(argv[at], "--") != 0; ++at) {
        if (strcmp(argv[at], "--timeout") == 0 && at + 1 < argc)
            timeout = atoi(argv[++at]);
        else if (strcmp(argv[at], "--settle") == 0 && at + 1 < argc)
            settle = atoi(argv[++at]);
        else if (strcmp(argv[at], "--title") == 0 && at + 1 < argc)
            title = argv[++at];
        else
            return usage();
    }
    if (!title || at + 1 >= argc)
        return usage();
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);

    pid_t child = 0;
    const double spawned = now_ms();
    if (posix_spawn(&child, argv[at + 1], NULL, NULL, argv + at + 1, environ) != 0) {
        perror("posix_spawn");
        return 1;
    }
    Window window = 0;
    double seen = 0, processor = 0;
    while (!window) {
        if (now_ms() - spawned > timeout) {
            kill(child, SIGKILL);
            waitpid(child, NULL, 0);
            fprintf(stderr, "no window titled \"%s\" within %d ms\n", title, timeout);
            return 1;
        }
        /* Looked for at every change of the root's children, and every millisecond besides (a
           title set after the window was mapped brings no event here). */
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        window = titled_window(display, root, title);
        if (window) {
            seen = now_ms();
            processor = processor_ms(child);
        } else
            usleep(1000);
    }
    usleep((useconds_t)settle * 1000);
    const double asked = now_ms();
    ask_to_close(display, window);
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        if (now_ms() - asked > timeout) {
            kill(child, SIGKILL);
            waitpid(child, NULL, 0);
            fprintf(stderr, "the program did not end within %d ms of the request to close\n", timeout);
            return 1;
        }
        usleep(1000);
    }
    const double ended = now_ms();
    printf("spawn_to_window=%.1f cpu_to_window=%.1f close_to_exit=%.1f status=%d\n", seen - spawned, processor,
           ended - asked, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    XCloseDisplay(display);
    return 0;
}
