// Returns a fixed 1 and depends on no other source.
int windowValue() {
    return 1;
}
