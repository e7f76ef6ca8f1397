// matrix: not yet written
