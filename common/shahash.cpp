// shahash: not yet written
