// What the launch needs before it looks for a runtime: a main class and a class path that names
// something in the launcher's folder.
#include "config/settings_model.h"
#include "config/split_text.h"
#include "jvm/class_path.h"
#include "pack/check_session.h"
#include "platform/files.h"

namespace vesk::pack {

namespace {

// Walks the class path's pieces through the same cases as the class search. The aim is only to
// learn whether any piece names something, and to warn about pieces that match nothing in the
// folder.
void checkClassPathPieces(CheckSession& session, const CheckSession::Value& classPath, bool embedded) {
    if (!session.folderKnown() || classPath.text.empty())
        return;
    const CheckInput& input = session.input();
    const PathStyle style = session.launcherStyle();
    const SettingDefinition& setting = session.definition(section::classPath, key::classPath);
    // Set for every piece the launcher keeps, and for every piece this check cannot judge. The
    // empty-class-path error below needs it to stay false.
    bool anyEntry = false;
    for (const WideString& piece : splitText(classPath.text, u";")) {
        if (piece.empty())
            continue;
        if (piece.find(u'%') != WideString::npos) {
            anyEntry = true; // expanded only in the option: not searched as written here
            continue;
        }
        if (isAbsolutePiece(piece, style) && piece.find(u'*') == WideString::npos) {
            anyEntry = true; // taken as written, found or not
            continue;
        }
        // An absolute pattern with a wildcard, written in a path style foreign to this machine,
        // cannot be searched here, so it counts as an entry.
        if (isAbsolutePiece(piece, style) && style != nativePathStyle) {
            anyEntry = true;
            continue;
        }
        const PieceSearch search = pieceSearch(piece, input.applicationFolder, style);
        // A pattern with no local form gives neither a warning nor an entry.
        if (!session.localPath(search.pattern))
            continue;
        if (!session.matchingFiles(search.pattern).empty()) {
            anyEntry = true;
            continue;
        }
        // Only a Windows relative piece that does not begin with a separator gets the hint. For
        // lib\a.jar, the fix suggests writing \lib\a.jar.
        const bool glued = style == PathStyle::windows && !isAbsolutePiece(piece, PathStyle::windows) &&
                           piece.front() != u'\\' && piece.front() != u'/';
        session.addAt(Severity::warning, setting, classPath.origin,
                      "the piece " + quoted(piece) + " matches nothing in " + toUtf8(input.applicationFolder) +
                          ": the launcher leaves it out",
                      glued ? "begin it with \"\\\": a relative piece is glued to the folder as written (\\" +
                                  toUtf8(piece) + ")"
                            : "correct the piece, or ship what it names");
    }
    // Checked after every piece has been walked. An embedded jar puts classes on the class path by
    // itself, so it removes this error.
    if (!anyEntry && !embedded)
        session.addAt(
            Severity::error, setting, classPath.origin,
            "no piece names anything: the launch stops with \"Java Class Path was not specified in INI file.\"",
            "correct the pieces, or ship the jars they name");
}

} // namespace

void checkMainAndClassPath(CheckSession& session) {
    // The note goes only on the "missing value" findings. A locked built-in block might hold the
    // value even though this check cannot see it.
    const std::string locked =
        session.blockLocked() ? " (the built-in block may hold it, but it stays locked: see above)" : "";
    const CheckSession::Value mainClass = session.value(section::javaRuntimeEnvironment, key::mainClass);
    if (mainClass.text.empty()) {
        session.addAt(Severity::error, session.definition(section::javaRuntimeEnvironment, key::mainClass),
                      SettingOrigin::none,
                      "no main class: the launch stops with \"Main class was not specified in INI file.\"" + locked,
                      "set Main Class to the application's main class, such as com.example.Main");
    } else if (mainClass.text.find_first_of(u" \t\"") != WideString::npos || mainClass.text.ends_with(u".class") ||
               mainClass.text.ends_with(u".java")) {
        session.addAt(Severity::error, session.definition(section::javaRuntimeEnvironment, key::mainClass),
                      mainClass.origin, quoted(mainClass.text) + " is not a class name",
                      "write the class's full name, such as com.example.Main");
    }
    const CheckSession::Value classPath = session.value(section::classPath, key::classPath);
    const bool embedded = isYes(session.value(section::application, key::embeddedJar).text);
    if (classPath.text.empty() && !embedded)
        session.addAt(Severity::error, session.definition(section::classPath, key::classPath), SettingOrigin::none,
                      "no class path: the launch stops with \"Java Class Path was not specified in INI file.\"" +
                          locked,
                      "list the application's jars, such as \\lib\\*.jar, or set Embedded Jar=Yes in [Application]");
    if (embedded && session.input().carriesJar == false) {
        const CheckSession::Value flag = session.value(section::application, key::embeddedJar);
        // The severity is an error when the class path is empty as well, because then nothing at
        // all reaches the class path. With other entries present, it is a warning.
        session.addAt(classPath.text.empty() ? Severity::error : Severity::warning,
                      session.definition(section::application, key::embeddedJar), flag.origin,
                      "Embedded Jar=Yes, but " + session.input().executableName +
                          " carries no jar: the executable adds no classes to the class path",
                      "build it with vesk-pack build ... --jar <the application's jar>, or take Embedded Jar out");
    }
    // Runs last and is handed embedded, so an executable that carries a jar keeps the pieces from
    // raising the empty-class-path error.
    checkClassPathPieces(session, classPath, embedded);
}

} // namespace vesk::pack
