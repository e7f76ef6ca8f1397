// chip: not yet written
