package vesk.e2e;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;

// main returns at once; a non-daemon thread waits until the main thread has left the VM, then
// writes the marker file named by the first argument. The marker exists only if the process
// outlived main.
public final class Linger {
    public static void main(String[] args) {
        final Thread mainThread = Thread.currentThread();
        final String marker = args[0];
        Thread worker = new Thread(() -> {
            try {
                mainThread.join();
                Thread.sleep(200);
                Files.write(Paths.get(marker), "after main\n".getBytes(StandardCharsets.UTF_8));
            } catch (Exception e) {
                e.printStackTrace();
            }
        }, "linger");
        worker.setDaemon(false);
        worker.start();
        System.out.println("main returns");
    }
}
