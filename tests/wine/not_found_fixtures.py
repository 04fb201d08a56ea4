"""A launcher that finds no Java runtime and so shows the runtime-not-found dialog, runtime
folders to browse to (the stand-in JVM library in the places a runtime keeps it), and the
per-user copy of its INI where the chosen folder is remembered."""

import shutil
import time
import uuid

import pytest

from discovery_fixtures import PRODUCT_CODE, standin_image, to_unix, windows_variable
from hosting_fixtures import APP_CLASS, cases, scripted, write_ini

CAPTION = "JRE Not Found"
BROWSE_ID, FOLDER_ID, MESSAGE_ID, ICON_ID, LINK_ID = 202, 201, 203, 204, 205


class NotFoundScene:
    def __init__(self, wine, name):
        self.wine = wine
        self.folder = wine.scenario_dir(name, under_drive_c=True)
        self.product_name = f"Vesk dialog {uuid.uuid4().hex[:8]}"
        self.log = self.folder / "standin.log"
        cases.write_jar(self.folder / "app.jar", {APP_CLASS: b""})
        self.exe = wine.place_launcher(self.folder, "app.exe")

    def win(self, path):
        return self.wine.to_windows(path)

    def runtime(self, name, *libraries):
        """A runtime folder holding the stand-in at each relative library path given."""
        folder = self.folder / name
        folder.mkdir(parents=True, exist_ok=True)
        for library in libraries:
            target = folder / library
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(standin_image(self.wine), target)
        return folder

    def configure(self, runtime_settings=None, application=None):
        # "JVM Source" that admits neither JREs nor JDKs: no registered runtime of the prefix
        # qualifies, whatever other suites left there, and the bounds stay free for the message.
        settings = {"Main Class": "app.Main", "JVM Source": "none", "Virtual Machine Parameters": scripted()}
        settings.update(runtime_settings or {})
        write_ini(self.ini, {
            "Product Information": {"Product Name": self.product_name, "Product Code": PRODUCT_CODE},
            "Java Runtime Environment": settings,
            "Class Path": {"Class Path": "\\app.jar"},
            "Application": application or {},
        })

    @property
    def ini(self):
        """The INI beside the launcher."""
        return self.exe.with_suffix(".ini")

    @property
    def per_user_folder(self):
        appdata = to_unix(self.wine, windows_variable(self.wine, "APPDATA"))
        return appdata / self.product_name / PRODUCT_CODE

    @property
    def per_user_copy(self):
        return self.per_user_folder / "app.ini"

    def launch(self, env=None):
        self.log.unlink(missing_ok=True)
        return self.wine.launch(self.exe, watch=True, capture_output=True,
                                env={"VESK_STANDIN_LOG": self.win(self.log), **(env or {})})

    def cleanup(self):
        shutil.rmtree(self.per_user_copy.parent.parent, ignore_errors=True)


def ini_text(path):
    """An INI file's text, UTF-16 with a byte order mark or ANSI, as the system reads either."""
    data = path.read_bytes()
    return data[2:].decode("utf-16-le") if data.startswith(b"\xff\xfe") else data.decode("latin-1")


def browse(app, folder, expected_text=None, timeout=10):
    """Presses Browse, chooses the folder (None: cancels the browser) and returns the dialog once
    the browser has gone and the folder field shows `expected_text` (when given)."""
    app.click(BROWSE_ID)
    app.automate("browse", app.pid, "-" if folder is None else app.harness.to_windows(folder))
    deadline = time.monotonic() + timeout
    while True:
        shown = app.visible_windows()
        dialogs = [w for w in shown if w.caption == CAPTION]
        if len(shown) == 1 and dialogs and (expected_text is None or dialogs[0].control(FOLDER_ID).text == expected_text):
            return dialogs[0]
        assert time.monotonic() < deadline, [(w.caption, [c.text for c in w.controls if c.id == FOLDER_ID]) for w in shown]
        time.sleep(0.05)


@pytest.fixture
def not_found(wine, request):
    scene = NotFoundScene(wine, request.node.originalname.removeprefix("test_")[:24])
    failed_before = request.session.testsfailed
    yield scene
    scene.cleanup()
    if request.session.testsfailed == failed_before:
        shutil.rmtree(scene.folder, ignore_errors=True)
