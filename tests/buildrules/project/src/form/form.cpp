// Returns a fixed 1; it takes no input and keeps no state.
int formValue() {
    return 1;
}
