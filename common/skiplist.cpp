// skiplist: not yet written
