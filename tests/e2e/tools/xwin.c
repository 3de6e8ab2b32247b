/* X requests for tests: `xwin close <id>` asks the window to close the way a
   title-bar close button does; `xwin window ...` stands in for another
   application's window; `xwin xdnd-drop ...` drops a URI the way a careless
   drag source would. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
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

static void xdnd_send(Display* dpy, Window target, const char* type, long l0, long l1, long l2, long l3, long l4) {
  XEvent ev;
  memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = target;
  ev.xclient.message_type = XInternAtom(dpy, type, False);
  ev.xclient.format = 32;
  long data[5] = {l0, l1, l2, l3, l4};
  memcpy(ev.xclient.data.l, data, sizeof data);
  XSendEvent(dpy, target, False, NoEventMask, &ev);
  XFlush(dpy);
}

static const char* atom_name(Display* dpy, Atom atom, char* buf, size_t size) {
  if (atom == None) return "none";
  char* name = XGetAtomName(dpy, atom);
  snprintf(buf, size, "%s", name ? name : "?");
  if (name) XFree(name);
  return buf;
}

/* Waits up to ten seconds for the XDND message of that type, answering the
   target's requests for the dragged data meanwhile. */
static int xdnd_wait(Display* dpy, const char* type, const char* uri, XEvent* out) {
  Atom want = XInternAtom(dpy, type, False);
  for (int waited = 0; waited < 10000;) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == ClientMessage && ev.xclient.message_type == want) {
        *out = ev;
        return 1;
      }
      if (ev.type == SelectionRequest) {
        XSelectionRequestEvent* req = &ev.xselectionrequest;
        XChangeProperty(dpy, req->requestor, req->property, req->target, 8, PropModeReplace,
                        (const unsigned char*)uri, (int)strlen(uri));
        XEvent reply;
        memset(&reply, 0, sizeof reply);
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = req->requestor;
        reply.xselection.selection = req->selection;
        reply.xselection.target = req->target;
        reply.xselection.property = req->property;
        reply.xselection.time = req->time;
        XSendEvent(dpy, req->requestor, False, NoEventMask, &reply);
        XFlush(dpy);
      }
    }
    struct pollfd fd = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&fd, 1, 100);
    waited += 100;
  }
  return 0;
}

/* `xwin xdnd-drop <id> <x> <y> <uri>`: drags the URI as text/uri-list onto
   the window at that point of it and drops it whatever the target answered,
   as a careless source does. Prints the target's status ("status <accepted>
   <action>") and its answer to the drop ("finished <accepted> <action>"). */
static int xdnd_drop(Display* dpy, char** argv) {
  Window target = (Window)strtoul(argv[2], NULL, 0);
  Window root = DefaultRootWindow(dpy), child;
  int x, y;
  XTranslateCoordinates(dpy, target, root, atoi(argv[3]), atoi(argv[4]), &x, &y, &child);
  const char* uri = argv[5];
  Window source = XCreateSimpleWindow(dpy, root, -10, -10, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, XInternAtom(dpy, "XdndSelection", False), source, CurrentTime);
  char a[256], b[256];
  XEvent ev;
  xdnd_send(dpy, target, "XdndEnter", (long)source, 5L << 24, (long)XInternAtom(dpy, "text/uri-list", False), 0, 0);
  xdnd_send(dpy, target, "XdndPosition", (long)source, 0, ((long)x << 16) | y, CurrentTime,
            (long)XInternAtom(dpy, "XdndActionCopy", False));
  if (!xdnd_wait(dpy, "XdndStatus", uri, &ev)) {
    printf("no status\n");
    return 1;
  }
  printf("status %ld %s\n", ev.xclient.data.l[1] & 1, atom_name(dpy, (Atom)ev.xclient.data.l[4], a, sizeof a));
  xdnd_send(dpy, target, "XdndDrop", (long)source, 0, CurrentTime, 0, 0);
  if (!xdnd_wait(dpy, "XdndFinished", uri, &ev)) {
    printf("no finish\n");
    return 1;
  }
  printf("finished %ld %s\n", ev.xclient.data.l[1] & 1, atom_name(dpy, (Atom)ev.xclient.data.l[2], b, sizeof b));
  fflush(stdout);
  return 0;
}

int main(int argc, char** argv) {
  int is_close = argc == 3 && strcmp(argv[1], "close") == 0;
  int is_window = argc == 7 && strcmp(argv[1], "window") == 0;
  int is_area = argc == 6 && strcmp(argv[1], "workarea") == 0;
  int is_drop = argc == 6 && strcmp(argv[1], "xdnd-drop") == 0;
  if (!is_close && !is_window && !is_area && !is_drop) {
    fprintf(stderr,
            "usage: xwin close <window-id> | window <name> <x> <y> <w> <h> | workarea <x> <y> <w> <h> | "
            "xdnd-drop <window-id> <x> <y> <uri>\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "xwin: cannot open display\n");
    return 1;
  }
  int rc = is_close    ? close_window(dpy, argv)
           : is_window ? other_window(dpy, argv)
           : is_drop   ? xdnd_drop(dpy, argv)
                       : work_area(dpy, argv);
  XCloseDisplay(dpy);
  return rc;
}
