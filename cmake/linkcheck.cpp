// Linked with one library as a whole archive: it only has to link.
int main() { return 0; }
