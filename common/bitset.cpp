// bitset: not yet written
