// dag: not yet written
