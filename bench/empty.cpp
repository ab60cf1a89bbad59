// Does nothing: started beside the player to tell what loading its libraries costs.
int main() { return 0; }
