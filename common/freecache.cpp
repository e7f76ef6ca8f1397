// freecache: not yet written
