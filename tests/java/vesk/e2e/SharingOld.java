package vesk.e2e;

// A class the class data sharing suite rewrites as a Java 5 class file, which the VM's archive
// cannot hold: it says so as it writes the archive, unless told to be quiet.
public final class SharingOld {
    public static String name() {
        return "old";
    }
}
