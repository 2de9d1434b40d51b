// Declares the lower function itself, then adds 1, giving 2.
int FixtureLower();
int FixtureUpper() { return FixtureLower() + 1; }
