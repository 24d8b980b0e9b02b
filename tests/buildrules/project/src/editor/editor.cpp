// Returns a fixed 1 and calls nothing from the other folders.
int editorValue() {
    return 1;
}
