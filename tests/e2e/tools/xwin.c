/* X requests for tests: `xwin close <id>` asks the window to close the way a
   title-bar close button does; `xwin window ...` stands in for another
   application's window. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* `xwin window <name> <x> <y> <w> <h>`: a plain window of another client,
   mapped at that place and kept until the tool is killed. */
static int other_window(Display* dpy, char** argv) {
  int x = atoi(argv[3]), y = atoi(argv[4]);
  unsigned w = (unsigned)atoi(argv[5]), h = (unsigned)atoi(argv[6]);
  Window root = DefaultRootWindow(dpy);
  Window win = XCreateSimpleWindow(dpy, root, x, y, w, h, 0, 0, WhitePixel(dpy, DefaultScreen(dpy)));
  XStoreName(dpy, win, argv[2]);
  XSizeHints hints;
  memset(&hints, 0, sizeof hints);
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = (int)w;
  hints.height = (int)h;
  XSetWMNormalHints(dpy, win, &hints);
  XSelectInput(dpy, win, ExposureMask | ButtonPressMask);
  XMapWindow(dpy, win);
  XFlush(dpy);
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
  }
  return 0;
}

/* `xwin workarea <x> <y> <w> <h>`: publishes that work area on the root
   window as a window manager would (with the check window that tells a
   toolkit a manager is there) and keeps it until the tool is killed. */
static int work_area(Display* dpy, char** argv) {
  Window root = DefaultRootWindow(dpy);
  Window check = XCreateSimpleWindow(dpy, root, -10, -10, 1, 1, 0, 0, 0);
  Atom check_atom = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  Atom workarea = XInternAtom(dpy, "_NET_WORKAREA", False);
  long window_value = (long)check;
  XChangeProperty(dpy, check, check_atom, XA_WINDOW, 32, PropModeReplace, (unsigned char*)&window_value, 1);
  XChangeProperty(dpy, check, XInternAtom(dpy, "_NET_WM_NAME", False), XInternAtom(dpy, "UTF8_STRING", False), 8,
                  PropModeReplace, (unsigned char*)"xwin", 4);
  long area[4] = {atol(argv[2]), atol(argv[3]), atol(argv[4]), atol(argv[5])};
  XChangeProperty(dpy, root, workarea, XA_CARDINAL, 32, PropModeReplace, (unsigned char*)area, 4);
  long supported = (long)workarea;
  XChangeProperty(dpy, root, XInternAtom(dpy, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  (unsigned char*)&supported, 1);
  XChangeProperty(dpy, root, check_atom, XA_WINDOW, 32, PropModeReplace, (unsigned char*)&window_value, 1);
  XFlush(dpy);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
  }
  return 0;
}

static int close_window(Display* dpy, char** argv) {
  Window win = (Window)strtoul(argv[2], NULL, 0);
  XEvent ev;
  memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = win;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, win, False, NoEventMask, &ev);
  XFlush(dpy);
  return 0;
}

int main(int argc, char** argv) {
  int is_close = argc == 3 && strcmp(argv[1], "close") == 0;
  int is_window = argc == 7 && strcmp(argv[1], "window") == 0;
  int is_area = argc == 6 && strcmp(argv[1], "workarea") == 0;
  if (!is_close && !is_window && !is_area) {
    fprintf(stderr, "usage: xwin close <window-id> | window <name> <x> <y> <w> <h> | workarea <x> <y> <w> <h>\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "xwin: cannot open display\n");
    return 1;
  }
  int rc = is_close ? close_window(dpy, argv) : is_window ? other_window(dpy, argv) : work_area(dpy, argv);
  XCloseDisplay(dpy);
  return rc;
}
