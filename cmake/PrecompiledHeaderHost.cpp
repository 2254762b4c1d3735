// Compiles nothing: the target it belongs to only makes a precompiled header for others.
