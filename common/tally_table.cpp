// tally_table: not yet written
