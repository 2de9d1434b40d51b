// Anchor of the platform stand-in library; every area adds its own sources.
