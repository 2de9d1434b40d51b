// A component without sources yet.
