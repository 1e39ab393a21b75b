// NFS-e reader of the ISSGoiania family: addresses without the "Logradouro" fallback,
// whose municipality name (and state, when the address has none) come from the
// installation's file "CidadesISSGoiania.txt" beside the program: one municipality a
// line, "code;name;UF", the code without the IBGE code's first digit. The file is
// optional (without it names stay empty) and is read once per document read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

// The lines of a municipality file: Windows-1252 unless the file starts with the UTF-8
// byte-order mark; empty when the file is missing or unreadable.
std::vector<std::string> LerArquivoMunicipiosISSGoiania(const std::string& AArquivo);
// Name and state of the line of ALinhas whose first field equals ACodigo without its
// first character; both empty without one. A line "code;name" (one ';') gives the name
// and an empty state.
void ObterNomeMunicipioISSGoiania(const std::vector<std::string>& ALinhas, const std::string& ACodigo,
                                  std::string& ANome, std::string& AUF);

class TNFSeR_ISSGoiania200 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
  // The folder of the municipality file (ApplicationPath() unless set).
  std::string PastaArquivoMunicipios;

  bool LerXml() override;
  bool LerXmlDoNo(const TVexaXmlNode& ANo) override;

protected:
  void LerEnderecoPrestadorServico(const TVexaXmlNode* ANode, const std::string& aTag) override;
  void LerEnderecoTomador(const TVexaXmlNode* ANode) override;

private:
  void Municipio(TEndereco& AEndereco);
  std::optional<std::vector<std::string>> FLinhas;  // the file, once per document read
};

}  // namespace vexa
