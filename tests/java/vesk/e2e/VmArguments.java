package vesk.e2e;

import java.lang.management.ManagementFactory;

// Prints the options the VM was created with, one per line, as the VM itself reports them.
public final class VmArguments {
    public static void main(String[] args) {
        for (String option : ManagementFactory.getRuntimeMXBean().getInputArguments())
            System.out.println("option=" + option);
    }
}
