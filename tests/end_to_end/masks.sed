# What changes from run to run and is masked before any comparison, for every
# program and every output: the build date in the banner and in a new
# experiment's version record, and the date and time of a listing's page
# header (just before its page number).
s/Distributed on .{24}/Distributed on <build date>/
s/^(     VERSION    6     )[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} [0-9:]{8} [0-9]{4}/\1<build date>/
s/[A-Z][a-z]{2} [ 0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} Page/<date and time> Page/
