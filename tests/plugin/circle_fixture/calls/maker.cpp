// Half of a circle the call check must find: it calls the reader, which calls back.
int ReadContainer();

int MakeService() { return ReadContainer() + 1; }
