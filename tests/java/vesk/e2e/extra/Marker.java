package vesk.e2e.extra;

// Lives in a jar of its own: found only when that jar is on the class path.
public final class Marker {
}
