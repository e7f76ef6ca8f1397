/* A bare token that marks where the header's text lands in the output. */
one
