// Returns the constant 1 that the upper function builds on.
int FixtureLower() { return 1; }
