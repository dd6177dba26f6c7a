object F: TFuzzForm
  Width = -2147483648
  Height = -2147483648
end
