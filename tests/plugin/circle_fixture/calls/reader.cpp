// The other half of the circle.
int MakeService();

int ReadContainer() { return MakeService() > 100 ? 1 : 0; }
