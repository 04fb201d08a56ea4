package vesk.e2e;

// Prints the arguments main received: their number, then each one as the hex of its UTF-16 code
// units, so no console or file encoding can change what the test reads.
public final class Arguments {
    public static void main(String[] args) {
        StringBuilder out = new StringBuilder();
        out.append("count=").append(args.length).append('\n');
        for (String argument : args) {
            out.append("arg=");
            for (int i = 0; i < argument.length(); i++)
                out.append(String.format("%04x", (int) argument.charAt(i)));
            out.append('\n');
        }
        System.out.print(out);
        System.out.flush();
    }
}
