// fileutils: not yet written
