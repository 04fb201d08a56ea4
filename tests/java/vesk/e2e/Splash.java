package vesk.e2e;

import java.awt.Rectangle;
import java.awt.SplashScreen;
import java.nio.file.Files;
import java.nio.file.Paths;

// Reports the splash screen the application sees: "splash=none", or its bounds and picture.
// With a gate file as the first argument it then waits until that file exists, so that a test
// can look at the screen meanwhile; with "close" as the second argument it closes the splash
// itself and reports what the application sees afterwards.
public final class Splash {
    public static void main(String[] args) throws Exception {
        SplashScreen splash = SplashScreen.getSplashScreen();
        if (splash == null) {
            System.out.println("splash=none");
        } else {
            Rectangle bounds = splash.getBounds();
            System.out.println("splash=" + bounds.width + "x" + bounds.height + "+" + bounds.x + "+" + bounds.y);
            try {
                System.out.println("image=" + splash.getImageURL());
            } catch (Exception e) {
                System.out.println("image=" + e);
            }
            System.out.println("visible=" + splash.isVisible());
        }
        System.out.println("ready");
        System.out.flush();
        if (args.length == 0)
            return;
        while (!Files.exists(Paths.get(args[0])))
            Thread.sleep(20);
        if (splash != null && args.length > 1 && args[1].equals("close")) {
            splash.close();
            System.out.println("after close=" + (SplashScreen.getSplashScreen() == null ? "none" : "still there"));
        }
    }
}
