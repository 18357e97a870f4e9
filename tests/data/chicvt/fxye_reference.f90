! Reference FXYE writer for the CHICVT fixtures, independent of the converter:
! reads a CHI file list-directed (each number wherever it stands, as a blank-
! or TAB-separated word) and writes the FXYE records (E15.6 data, 1PE13.6 in
! the BANK line, the uncertainty |0.1*sqrt(|I|)/tan(2-theta)|, the largest
! real at 2-theta = 0).  Usage: fxye_reference IN.chi OUT.TLK [sigma]
! With "sigma", each point line holds a third number, the uncertainty, which
! is written as it stands instead of the estimate.
program fxye_reference
  implicit none
  character(len=256) :: inName, outName, line, mode
  character(len=80) :: title, rec
  character(len=2) :: crlf
  integer :: n, i
  real :: x, y, t, e
  real, allocatable :: xs(:), ys(:), es(:)
  crlf = char(13)//char(10)
  call get_command_argument(1, inName)
  call get_command_argument(2, outName)
  call get_command_argument(3, mode)
  open(10, file=inName, status='old', action='read')
  read(10, '(A)') title
  read(10, '(A)') line
  read(10, '(A)') line
  read(10, *) n
  allocate(xs(n), ys(n), es(n))
  do i = 1, n
    if (mode == 'sigma') then
      read(10, *) x, y, e
    else
      read(10, *) x, y
    end if
    t = real(tan(dble(x*0.017453292)))
    if (mode == 'sigma') then
      es(i) = e
    else if (t == 0.0) then
      es(i) = huge(1.0)
    else
      es(i) = abs(0.1*real(sqrt(dble(abs(y))))/t)
    end if
    xs(i) = 100.0*x
    ys(i) = y
  end do
  close(10)
  open(20, file=outName, access='stream', form='unformatted', status='replace')
  write(20) title, crlf
  if (n > 1) then
    write(rec, '(A6,2I5,A5,2(1PE13.6),A10)') 'BANK 1', n, n, ' CONS', xs(1), (xs(n) - xs(1))/real(n - 1), ' 0 0  FXYE'
  else
    write(rec, '(A6,2I5,A5,2(1PE13.6),A10)') 'BANK 1', n, n, ' CONS', xs(1), 0.0, ' 0 0  FXYE'
  end if
  write(20) rec, crlf
  do i = 1, n
    write(rec, '(3E15.6)') xs(i), ys(i), es(i)
    write(20) rec, crlf
  end do
  close(20)
end program fxye_reference
