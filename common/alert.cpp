// alert: not yet written
