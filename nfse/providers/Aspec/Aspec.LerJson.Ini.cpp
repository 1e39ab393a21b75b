// Part of the unit Aspec.LerJson: reading an invoice back from the INI form of
// TNFSeW_Aspec. A section that is present sets the fields it carries (a missing key
// gives its default); an absent section leaves its fields alone. Amounts accept '.' or
// ',' as decimal mark; dates are read in the library's fixed Brazilian profile, and an
// empty one leaves its field as it is.

#include "Aspec.LerJson.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"

namespace vexa {

// The INI is loaded into a local object that lives for this call only, and the section readers
// copy what they need into the invoice. FpTipoXML is stored before the choice, so it holds the
// marker that decided the form. A missing marker reads as empty and therefore takes the RPS path.
bool TNFSeR_Aspec::LerIni() {
  TMemIniFile ini;
  CarregarIni(ini);
  FpTipoXML = ini.ReadString("IdentificacaoNFSe", "TipoXML", "");
  return FpTipoXML == "NFSE" ? LerIniNfse(ini) : LerIniRps(ini);
}

// The kind is set on the reader and on the invoice before any section is read, because the section
// readers test tpXML. With another value LerINIIdentificacaoNFSe would return at once, and the
// service, RPS and amount readers would skip their NFS-e keys.
bool TNFSeR_Aspec::LerIniNfse(TMemIniFile& AINIRec) {
  tpXML = txmlNFSe;
  NFSeIni().tpXML = txmlNFSe;
  LerINIIdentificacaoNFSe(AINIRec);
  LerINIInformacoesCancelamento(AINIRec);
  LerINIDadosPrestador(AINIRec);
  LerINIDadosTomador(AINIRec);
  LerINIIdentificacaoRps(AINIRec);
  LerINIDadosServico(AINIRec);
  LerINIDadosValores(AINIRec);
  return true;
}

// Setting tpXML first makes the shared section readers leave out the keys that belong to an issued
// NFS-e. The issuer comes from the short "Prestador" section here, not from "DadosPrestador" as in
// LerIniNfse, and no cancellation section is read.
bool TNFSeR_Aspec::LerIniRps(TMemIniFile& AINIRec) {
  tpXML = txmlRPS;
  NFSeIni().tpXML = txmlRPS;
  LerINIIdentificacaoNFSe(AINIRec);
  LerINIIdentificacaoPrestador(AINIRec);
  LerINIDadosTomador(AINIRec);
  LerINIIdentificacaoRps(AINIRec);
  LerINIDadosServico(AINIRec);
  LerINIDadosValores(AINIRec);
  return true;
}

void TNFSeR_Aspec::LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoNFSe");
  // The second test makes the call in LerIniRps a no-op: number, verification code, link and
  // status of the invoice stay as they were, even when the section is there.
  if (!s.Existe() || tpXML != txmlNFSe) return;
  TNFSe& n = NFSeIni();
  bool ok = false;
  n.Numero = s.Texto("Numero");
  n.CodigoVerificacao = s.Texto("CodigoVerificacao");
  n.Link = s.Texto("Link");
  n.ValorCredito = s.Valor("ValorCredito");
  n.SituacaoNfse = StrToStatusNFSe(ok, s.Texto("StatusNFSe"));
}

void TNFSeR_Aspec::LerINIInformacoesCancelamento(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "NFSeCancelamento");
  if (s.Existe()) NFSeIni().MotivoCancelamento = s.Texto("MotivoCancelamento");
}

// Counterpart of LerINIIdentificacaoPrestador for the NFS-e form. Once the section exists, each
// field below is assigned, so a key left out replaces the old value with the default.
void TNFSeR_Aspec::LerINIDadosPrestador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "DadosPrestador");
  if (!s.Existe()) return;
  TDadosPrestador& pr = NFSeIni().Prestador;
  pr.RazaoSocial = s.Texto("RazaoSocial");
  pr.NomeFantasia = s.Texto("NomeFantasia");
  pr.IdentificacaoPrestador.CpfCnpj = s.Texto("CNPJ");
  pr.IdentificacaoPrestador.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  pr.Endereco.Endereco = s.Texto("Logradouro");
  pr.Endereco.Numero = s.Texto("Numero");
  pr.Endereco.Complemento = s.Texto("Complemento");
  pr.Endereco.Bairro = s.Texto("Bairro");
  pr.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  pr.Endereco.xMunicipio = s.Texto("xMunicipio");
  pr.Endereco.UF = s.Texto("UF");
  pr.Endereco.CEP = s.Texto("CEP");
  pr.Contato.Telefone = s.Texto("Telefone");
  pr.Contato.Email = s.Texto("Email");
}

void TNFSeR_Aspec::LerINIIdentificacaoPrestador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Prestador");
  // This section gives only the tax number. Name, address and contact of the issuer keep what the
  // invoice already held.
  if (s.Existe()) NFSeIni().Prestador.IdentificacaoPrestador.CpfCnpj = s.Texto("CNPJ");
}

void TNFSeR_Aspec::LerINIDadosTomador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Tomador");
  if (!s.Existe()) return;
  TDadosTomador& t = NFSeIni().Tomador;
  t.IdentificacaoTomador.CpfCnpj = s.Texto("CNPJCPF");
  t.IdentificacaoTomador.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  t.IdentificacaoTomador.InscricaoEstadual = s.Texto("InscricaoEstadual");
  t.RazaoSocial = s.Texto("RazaoSocial");
  t.NomeFantasia = s.Texto("NomeFantasia");
  t.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  t.Endereco.Bairro = s.Texto("Bairro");
  t.Endereco.Endereco = s.Texto("Logradouro");
  t.Endereco.Numero = s.Texto("Numero");
  t.Endereco.Complemento = s.Texto("Complemento");
  t.Endereco.CodigoPais = s.Inteiro("CodigoPais");
  t.Contato.Telefone = s.Texto("Telefone");
  t.Contato.Email = s.Texto("Email");
}

void TNFSeR_Aspec::LerINIIdentificacaoRps(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoRps");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  // Number and series fall back to "0" when their key is missing, unlike the other texts of this
  // section that both forms share.
  n.IdentificacaoRps.Numero = s.Texto("Numero", "0");
  n.IdentificacaoRps.Serie = s.Texto("Serie", "0");
  s.DataSePreenchida("DataEmissaoRps", n.DataEmissaoRps);
  // An RPS ends here, so nature of operation, series of the service, other information and
  // competence keep their earlier values.
  if (tpXML != txmlNFSe) return;
  bool ok = false;
  n.NaturezaOperacao = StrToNaturezaOperacao(ok, s.Texto("NaturezaOperacao", "0"));
  n.SeriePrestacao = s.Texto("SeriePrestacao");
  // Free text passes through QuebrasDoTexto before it is stored, as Discriminacao does in
  // LerINIDadosServico, since an INI value takes up a single line.
  n.OutrasInformacoes = QuebrasDoTexto(s.Texto("OutrasInformacoes"));
  s.DataSePreenchida("Competencia", n.Competencia);
}

void TNFSeR_Aspec::LerINIDadosServico(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Servico");
  if (!s.Existe()) return;
  TDadosServico& sv = NFSeIni().Servico;
  sv.ItemListaServico = s.Texto("ItemListaServico");
  sv.xItemListaServico = s.Texto("xItemListaServico");
  sv.Discriminacao = QuebrasDoTexto(s.Texto("Discriminacao"));
  sv.CodigoTributacaoMunicipio = s.Texto("CodigoTributacaoMunicipio");
  sv.CodigoCnae = s.Texto("CodigoCnae");
  // For an RPS the municipality of the service is not taken from the file, and the invoice keeps
  // the one it had.
  if (tpXML == txmlNFSe) sv.CodigoMunicipio = s.Texto("CodigoMunicipio");
}

void TNFSeR_Aspec::LerINIDadosValores(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Valores");
  if (!s.Existe()) return;
  TValores& v = NFSeIni().Servico.Valores;
  v.Aliquota = s.Valor("Aliquota");
  // Without the key the withholding stays as it was ("0" is no code of the table).
  const std::string retido = s.Texto("ISSRetido");
  bool ok = false;
  if (!retido.empty()) {
    // The code is converted by the provider into a local first and copied only when ok comes back
    // true. A code the provider does not know thus leaves IssRetido as it was, just like a missing
    // key.
    const TnfseSituacaoTributaria lido = ProvedorIni().StrToSituacaoTributaria(ok, retido);
    if (ok) v.IssRetido = lido;
  }
  v.ValorServicos = s.Valor("ValorServicos");
  v.ValorDeducoes = s.Valor("ValorDeducoes");
  v.DescontoCondicionado = s.Valor("DescontoCondicionado");
  v.DescontoIncondicionado = s.Valor("DescontoIncondicionado");
  v.BaseCalculo = s.Valor("BaseCalculo");
  v.ValorCofins = s.Valor("ValorCofins");
  v.ValorCsll = s.Valor("ValorCsll");
  v.ValorInss = s.Valor("ValorInss");
  v.ValorIr = s.Valor("ValorIr");
  v.ValorPis = s.Valor("ValorPis");
  // In the RPS form these three amounts are not read and keep their earlier values, which
  // DerivarTotais then finds in the same record.
  if (tpXML == txmlNFSe) {
    v.OutrasRetencoes = s.Valor("OutrasRetencoes");
    v.ValorIss = s.Valor("ValorIss");
    v.ValorTotalTributos = s.Valor("ValorTotalTributos");
  }
  // Must stay last: it works on the record filled above, so an amount assigned after it would not
  // be reflected in the derived ones. Without a "Valores" section the method has already returned
  // and nothing is derived.
  DerivarTotais(v);
}

}  // namespace vexa
