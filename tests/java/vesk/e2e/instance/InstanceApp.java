package vesk.e2e.instance;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;

/**
 * What the single-instance applications share, steered by system properties:
 *   vesk.log    file that gets one line per call of main or secondaryMain: the method, then each
 *               argument as the hex of its UTF-16 code units (so any text compares exactly)
 *   vesk.stop   main runs until this file exists
 *   vesk.exit   then System.exit with this code (else main returns)
 *   vesk.hold   secondaryMain does not return before this file exists; nor does a call whose
 *               second argument is "hold=<path>" before that file exists
 *   vesk.delay  milliseconds the class takes to initialise, before main can start
 */
final class InstanceApp {
    private InstanceApp() {}

    static void delayStart() {
        sleep(Long.getLong("vesk.delay", 0L));
    }

    static synchronized void log(String method, String[] args) {
        StringBuilder line = new StringBuilder(method).append('\t').append(args.length);
        for (String arg : args) {
            line.append('\t');
            for (int i = 0; i < arg.length(); i++)
                line.append(String.format("%04x", (int) arg.charAt(i)));
            line.append('.');
        }
        line.append('\n');
        try {
            Files.writeString(Path.of(System.getProperty("vesk.log")), line, StandardCharsets.UTF_8,
                    StandardOpenOption.CREATE, StandardOpenOption.APPEND);
        } catch (IOException e) {
            throw new RuntimeException(e);
        }
    }

    static void runMain(String[] args) {
        log("main", args);
        waitFor(System.getProperty("vesk.stop"));
        String exit = System.getProperty("vesk.exit");
        if (exit != null)
            System.exit(Integer.parseInt(exit));
    }

    static void holdSecondary(String[] args) {
        waitFor(System.getProperty("vesk.hold"));
        if (args.length > 1 && args[1].startsWith("hold="))
            waitFor(args[1].substring(5));
    }

    /** secondaryMain throws when its first argument is "throw". */
    static void throwIfAsked(String[] args) {
        if (args.length > 0 && args[0].equals("throw"))
            throw new IllegalStateException("thrown by secondaryMain");
    }

    /** The answer of the int variant: the number after "code=" in the first argument, else 7. */
    static int answerFor(String[] args) {
        if (args.length > 0 && args[0].startsWith("code="))
            return Integer.parseInt(args[0].substring(5));
        return 7;
    }

    private static void waitFor(String file) {
        if (file == null)
            return;
        while (!Files.exists(Path.of(file)))
            sleep(5);
    }

    private static void sleep(long milliseconds) {
        try {
            Thread.sleep(milliseconds);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
