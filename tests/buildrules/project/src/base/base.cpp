// Returns a fixed 1 and includes no header, its own among them.
int baseValue() {
    return 1;
}
