// Returns a fixed 1 without including the header that stands beside it.
int recordsValue() {
    return 1;
}
