# The two entry points of the project (see README.md).
.PHONY: run test bootstrap

bootstrap:
	@scripts/bootstrap

run: bootstrap
	@scripts/run

test: bootstrap
	@scripts/test
