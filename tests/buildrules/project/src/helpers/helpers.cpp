// Returns a fixed 1; the header beside it does not declare it.
int helpersValue() {
    return 1;
}
