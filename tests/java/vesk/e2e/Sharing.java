package vesk.e2e;

import java.awt.EventQueue;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ConcurrentHashMap;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.WindowConstants;

// The class data sharing suite's application: it loads a few classes of its own and of the JDK,
// and every class an argument "class=<name>" names, then ends as its first argument says:
//   exit N      System.exit(N)
//   return      main returns
//   wait FILE   main returns once FILE exists
//   window      shows a window and closes it: the VM ends with its last window
public final class Sharing {
    static final class Part {
        final String name;

        Part(String name) {
            this.name = name;
        }
    }

    public static void main(String[] args) throws Exception {
        List<Part> parts = new ArrayList<>();
        ConcurrentHashMap<String, Part> byName = new ConcurrentHashMap<>();
        for (String name : new String[] {"a", "b", "c"}) {
            Part part = new Part(name);
            parts.add(part);
            byName.put(name, part);
        }
        System.out.println("parts=" + parts.size() + " " + String.format("%03d", byName.size()));
        for (String argument : args)
            if (argument.startsWith("class="))
                System.out.println("loaded " + Class.forName(argument.substring(6)).getName());
        switch (args[0]) {
        case "exit":
            System.exit(Integer.parseInt(args[1]));
            break;
        case "wait":
            Path file = Paths.get(args[1]);
            while (!Files.exists(file))
                Thread.sleep(20);
            break;
        case "window":
            EventQueue.invokeLater(Sharing::showAndClose);
            break;
        default:
            break;
        }
    }

    private static void showAndClose() {
        JFrame frame = new JFrame("sharing");
        frame.setDefaultCloseOperation(WindowConstants.DISPOSE_ON_CLOSE);
        frame.add(new JLabel("sharing"));
        frame.addWindowListener(new WindowAdapter() {
            @Override
            public void windowOpened(WindowEvent event) {
                System.out.println("window opened");
                frame.dispatchEvent(new WindowEvent(frame, WindowEvent.WINDOW_CLOSING));
            }

            @Override
            public void windowClosed(WindowEvent event) {
                System.out.println("window closed");
            }
        });
        frame.pack();
        frame.setVisible(true);
    }
}
