// stringcache: not yet written
