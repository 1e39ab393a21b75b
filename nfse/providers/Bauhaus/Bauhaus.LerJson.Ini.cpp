// Part of the unit Bauhaus.LerJson: reading an invoice back from the INI form of
// TNFSeW_Bauhaus. A section that is present sets every field it carries (a missing key
// gives its default); an absent section leaves its fields alone. Amounts accept '.' or
// ',' as decimal mark; dates are read in the library's fixed Brazilian profile, and an
// empty one leaves its field as it is.

#include "Bauhaus.LerJson.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"

namespace vexa {

bool TNFSeR_Bauhaus::LerIni() { return LerIniFormaPropria(); }

bool TNFSeR_Bauhaus::LerIniRps(TMemIniFile& AINIRec) {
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

bool TNFSeR_Bauhaus::LerIniNfse(TMemIniFile& AINIRec) {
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

void TNFSeR_Bauhaus::LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoNFSe");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  // Written in both forms, so read in both.
  n.ValorCredito = s.Valor("ValorCredito");
  if (tpXML != txmlNFSe) return;
  bool ok = false;
  n.Numero = s.Texto("Numero");
  n.CodigoVerificacao = s.Texto("CodigoVerificacao");
  n.Link = s.Texto("Link");
  n.SituacaoNfse = StrToStatusNFSe(ok, s.Texto("StatusNFSe"));
  n.SeriePrestacao = s.Texto("SeriePrestacao");
}

void TNFSeR_Bauhaus::LerINIIdentificacaoPrestador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Prestador");
  if (!s.Existe()) return;
  auto& id = NFSeIni().Prestador.IdentificacaoPrestador;
  id.CpfCnpj = s.Texto("CNPJ");
  // The registration the writer puts here.
  id.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
}

void TNFSeR_Bauhaus::LerINIInformacoesCancelamento(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "NFSeCancelamento");
  if (!s.Existe()) return;
  NFSeIni().MotivoCancelamento = s.Texto("MotivoCancelamento");
}

void TNFSeR_Bauhaus::LerINIDadosPrestador(const TMemIniFile& AINIRec) {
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

void TNFSeR_Bauhaus::LerINIDadosTomador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Tomador");
  if (!s.Existe()) return;
  TDadosTomador& t = NFSeIni().Tomador;
  bool ok = false;
  t.IdentificacaoTomador.Tipo = ProvedorIni().StrToTipoPessoa(ok, s.Texto("Tipo", "1"));
  t.IdentificacaoTomador.CpfCnpj = s.Texto("CNPJCPF");
  t.IdentificacaoTomador.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  t.RazaoSocial = s.Texto("RazaoSocial");
  t.NomeFantasia = s.Texto("NomeFantasia");
  t.Endereco.Endereco = s.Texto("Logradouro");
  t.Endereco.Numero = s.Texto("Numero");
  t.Endereco.Complemento = s.Texto("Complemento");
  t.Endereco.Bairro = s.Texto("Bairro");
  t.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  t.Endereco.CodigoPais = s.Inteiro("CodigoPais");
  t.Endereco.CEP = s.Texto("CEP");
  t.Contato.Telefone = s.Texto("Telefone");
  t.Contato.Email = s.Texto("Email");
}

void TNFSeR_Bauhaus::LerINIIdentificacaoRps(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoRps");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  bool ok = false;
  n.NaturezaOperacao = StrToNaturezaOperacao(ok, s.Texto("NaturezaOperacao", "0"));
  // Written in both forms, so read in both.
  n.OutrasInformacoes = RestaurarQuebras(s.Texto("OutrasInformacoes"));
  n.IdentificacaoRps.Numero = s.Texto("Numero", "0");
  n.IdentificacaoRps.Serie = s.Texto("Serie", "0");
  s.DataSePreenchida("DataEmissaoRps", n.DataEmissaoRps);
  if (tpXML != txmlNFSe) return;
  // Also a key of IdentificacaoNFSe: without the key here, that one stays.
  n.SeriePrestacao = s.Texto("SeriePrestacao", n.SeriePrestacao);
  s.DataSePreenchida("DataEmissao", n.DataEmissao);
  s.DataSePreenchida("Competencia", n.Competencia);
}

void TNFSeR_Bauhaus::LerINIDadosServico(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Servico");
  if (!s.Existe()) return;
  TDadosServico& sv = NFSeIni().Servico;
  sv.CodigoMunicipio = s.Texto("CodigoMunicipio");
  sv.CodigoCnae = s.Texto("CodigoCnae");
  sv.CodigoTributacaoMunicipio = s.Texto("CodigoTributacaoMunicipio");
  sv.ItemListaServico = s.Texto("ItemListaServico");
  sv.xItemListaServico = s.Texto("xItemListaServico");
}

void TNFSeR_Bauhaus::LerINIDadosValores(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Valores");
  if (!s.Existe()) return;
  TValores& v = NFSeIni().Servico.Valores;
  bool ok = false;
  v.IssRetido = ProvedorIni().StrToSituacaoTributaria(ok, s.Texto("ISSRetido"));
  v.ValorServicos = s.Valor("ValorServicos");
  v.ValorDeducoes = s.Valor("ValorDeducoes");
  v.ValorPis = s.Valor("ValorPis");
  v.ValorCofins = s.Valor("ValorCofins");
  v.ValorInss = s.Valor("ValorInss");
  v.ValorIr = s.Valor("ValorIr");
  v.ValorCsll = s.Valor("ValorCsll");
  // OutrasRetencoes, ValorIss and ValorTotalTributos are written in both forms, so read in both.
  v.OutrasRetencoes = s.Valor("OutrasRetencoes");
  v.DescontoCondicionado = s.Valor("DescontoCondicionado");
  v.DescontoIncondicionado = s.Valor("DescontoIncondicionado");
  v.Aliquota = s.Valor("Aliquota");
  v.BaseCalculo = s.Valor("BaseCalculo");
  v.ValorIss = s.Valor("ValorIss");
  v.ValorTotalTributos = s.Valor("ValorTotalTributos");
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  // The net amount the text states stands; it is derived only when the text has none.
  LiquidoDeclarado = !s.Texto("ValorLiquidoNfse").empty();
  v.ValorLiquidoNfse = LiquidoDeclarado ? s.Valor("ValorLiquidoNfse")
                                        : v.ValorServicos - (v.RetencoesFederais + v.ValorDeducoes +
                                                             v.DescontoCondicionado + v.DescontoIncondicionado +
                                                             v.ValorIssRetido);
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

}  // namespace vexa
