"""Reading dialogs from another process: dialog units to pixels, rectangles relative to the
client area, and the window-manager messages a user's mouse and keyboard would cause."""

# Messages and numbers the dialog tests send or look for.
WM_CHAR, WM_SYSCOMMAND, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE = 0x0102, 0x0112, 0x0201, 0x0202, 0x0200
SC_CLOSE = 0xF060
SW_MAXIMIZE, SW_RESTORE = 3, 9
VK_RETURN, VK_ESCAPE, VK_SPACE = 0x0D, 0x1B, 0x20
SIZE_GRIP_ID = 59393
STATIC_ID = 65535  # a control of id -1 in the template

WS_POPUP, WS_CHILD, WS_VISIBLE, WS_DISABLED = 0x80000000, 0x40000000, 0x10000000, 0x08000000
WS_CLIPSIBLINGS, WS_CLIPCHILDREN, WS_CAPTION, WS_BORDER = 0x04000000, 0x02000000, 0x00C00000, 0x00800000
WS_SYSMENU, WS_THICKFRAME, WS_GROUP, WS_TABSTOP = 0x00080000, 0x00040000, 0x00020000, 0x00010000
WS_VSCROLL, WS_HSCROLL = 0x00200000, 0x00100000
DS_MODALFRAME, DS_SETFONT, DS_FIXEDSYS = 0x80, 0x40, 0x8
WS_EX_DLGMODALFRAME, WS_EX_TRANSPARENT, WS_EX_CLIENTEDGE = 0x1, 0x20, 0x200
BS_DEFPUSHBUTTON, BS_GROUPBOX = 0x1, 0x7
SS_ICON = 0x3
ES_MULTILINE, ES_AUTOHSCROLL, ES_READONLY = 0x4, 0x80, 0x800
SBS_SIZEBOX, SBS_SIZEGRIP, SBS_SIZEBOXBOTTOMRIGHTALIGN = 0x8, 0x10, 0x4


def mul_div(a, b, c):
    """MulDiv: a * b / c rounded half away from zero, as MapDialogRect computes."""
    product = a * b
    return (abs(product) + c // 2) // c * (1 if product >= 0 else -1)


def relative(window, rect):
    """A screen rectangle relative to the window's client area."""
    left, top = window.client[:2]
    return (rect[0] - left, rect[1] - top, rect[2] - left, rect[3] - top)


def base_units(window, control_id, x, y, cx, cy):
    """The dialog's base units, found from one control whose template place is known."""
    placed = relative(window, window.control(control_id).rect)
    for bx in range(4, 40):
        for by in range(8, 80):
            if to_pixels((x, y, cx, cy), (bx, by)) == placed:
                return bx, by
    raise AssertionError(f"no base units place control {control_id} at {placed}")


def to_pixels(template_rect, units):
    """A template rectangle (x, y, cx, cy in dialog units) as client pixels (left, top, right, bottom)."""
    x, y, cx, cy = template_rect
    bx, by = units
    left, top = mul_div(x, bx, 4), mul_div(y, by, 8)
    return (left, top, left + mul_div(cx, bx, 4), top + mul_div(cy, by, 8))


def has_styles(control, style):
    """Whether the control has every bit of `style`. A dialog draws an edit's border as a sunken
    client edge: WS_BORDER becomes WS_EX_CLIENTEDGE when the edit is made."""
    own = control.style
    if control.exstyle & WS_EX_CLIENTEDGE:
        own |= WS_BORDER
    return own & style == style


def size_of(rect):
    return rect[2] - rect[0], rect[3] - rect[1]


def colour_counts(png):
    """{(red, green, blue): pixels} of a picture, read with ImageMagick."""
    import re
    import subprocess
    result = subprocess.run(["convert", str(png), "-format", "%c", "histogram:info:-"], check=True,
                            capture_output=True, text=True, timeout=60)
    counts = {}
    for line in result.stdout.splitlines():
        match = re.match(r"\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)", line)
        if match:
            count, red, green, blue = map(int, match.groups())
            counts[(red, green, blue)] = counts.get((red, green, blue), 0) + count
    return counts
