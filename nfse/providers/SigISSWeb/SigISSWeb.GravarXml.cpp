#include "SigISSWeb.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
constexpr const char* kID = "";
constexpr int kBrasil = 1058;

// "0" in Brazil, "1" abroad. A place without country code (0) is in Brazil: an invoice
// that names no country is not declared as a service abroad.
const char* Exterior(int ACodigoPais) { return ACodigoPais == kBrasil || ACodigoPais == 0 ? "0" : "1"; }

const char* IssRetido(TnfseSituacaoTributaria AIssRetido) {
  switch (AIssRetido) {
    case stRetencao: return "S";
    case stRetidoForaMunicipio: return "F";
    case stDevidoForaMunicipioNaoRetido: return "D";
    default: return "N";
  }
}

}  // namespace

void TNFSeW_SigISSWeb::Configuracao() {
  TNFSeWClass::Configuracao();
  Opcoes().DecimalChar = ',';
}

bool TNFSeW_SigISSWeb::GerarXml() {
  if (!NFSe) throw EVexaNFSeException("TNFSeW_SigISSWeb.GerarXml: NFSe não informada");
  Configuracao();
  ListaDeAlertas.clear();
  Document().Clear();
  TVexaXmlNode* raiz = Document().SetRootElement(CreateElement("notafiscal"));
  GerarNotaFiscal(*raiz);
  if (!NFSe->ConstrucaoCivil.Endereco.Endereco.empty()) GerarConstrucaoCivil(*raiz);
  if (!NFSe->Intermediario.Identificacao.CpfCnpj.empty()) GerarIntermediario(*raiz);
  return true;
}

void TNFSeW_SigISSWeb::GerarNotaFiscal(TVexaXmlNode& n) {
  const TNFSe& f = *NFSe;
  const auto& t = f.Tomador;
  const auto& id = t.IdentificacaoTomador;
  const auto& s = f.Servico;
  const auto& v = s.Valores;
  const bool exterior = !id.Nif.empty();
  auto str = [&](const char* tag, int16_t min, int16_t max, const std::string& valor, int16_t ocorrencia = kSempre) {
    n.AppendChild(AddNode(tcStr, kID, tag, min, max, ocorrencia, valor));
  };
  auto dec = [&](const char* tag, double valor) { n.AppendChild(AddNode(tcDe2, kID, tag, 1, 15, kSempre, valor)); };

  str("cnpj_cpf_prestador", 11, 14, f.Prestador.IdentificacaoPrestador.CpfCnpj);
  str("exterior_dest", 1, 1, exterior ? "1" : "0");
  str("cnpj_cpf_destinatario", 11, 14, exterior ? id.Nif : id.CpfCnpj);
  str("pessoa_destinatario", 1, 1, id.Tipo == tpPF ? "F" : "J");
  str("ie_destinatario", 1, 16, id.InscricaoEstadual);
  str("im_destinatario", 1, 16, id.InscricaoMunicipal);
  str("razao_social_destinatario", 1, 60, t.RazaoSocial);
  str("endereco_destinatario", 1, 60, t.Endereco.Endereco);
  str("numero_ende_destinatario", 1, 10, t.Endereco.Numero);
  str("complemento_ende_destinatario", 1, 60, t.Endereco.Complemento);
  str("bairro_destinatario", 1, 60, t.Endereco.Bairro);
  str("cep_destinatario", 1, 8, t.Endereco.CEP);
  str("cidade_destinatario", 1, 60, t.Endereco.xMunicipio);
  str("uf_destinatario", 2, 2, t.Endereco.UF);
  str("pais_destinatario", 1, 60, t.Endereco.xPais);
  str("fone_destinatario", 1, 10, t.Contato.Telefone, kPreenchido);
  str("email_destinatario", 1, 100, t.Contato.Email);
  dec("valor_nf", v.ValorServicos);
  dec("deducao", v.ValorDeducoes);
  dec("valor_servico", v.IssRetido == stRetencao ? v.ValorServicos - v.ValorDeducoes : v.ValorLiquidoNfse);
  n.AppendChild(AddNode(tcDatVcto, kID, "data_emissao", 10, 10, kSempre, f.DataEmissao));
  str("forma_de_pagamento", 1, 100, s.xFormaPagamento);
  // Every line break, and the line-break text of the options, becomes the provider's.
  str("descricao", 1, 100, TrocarQuebraDeLinha(ChangeLineBreak(s.Discriminacao, Opcoes().QuebraLinha)));
  str("id_codigo_servico", 1, 5, FormatarItemServico(s.ItemListaServico, FormatoItemListaServico));
  str("cancelada", 1, 1, "N");
  str("iss_retido", 1, 1, IssRetido(v.IssRetido));
  dec("aliq_iss", v.Aliquota);
  dec("valor_iss", v.ValorIss);
  const struct {
    const char *bc, *aliq, *valor;
    double aliquota, montante;
  } federais[] = {
      {"bc_pis", "aliq_pis", "valor_pis", v.AliquotaPis, v.ValorPis},
      {"bc_cofins", "aliq_cofins", "valor_cofins", v.AliquotaCofins, v.ValorCofins},
      {"bc_csll", "aliq_csll", "valor_csll", v.AliquotaCsll, v.ValorCsll},
      {"bc_irrf", "aliq_irrf", "valor_irrf", v.AliquotaIr, v.ValorIr},
      {"bc_inss", "aliq_inss", "valor_inss", v.AliquotaInss, v.ValorInss},
  };
  for (const auto& r : federais) {
    dec(r.bc, v.BaseCalculo);
    dec(r.aliq, r.aliquota);
    dec(r.valor, r.montante);
  }
  str("sistema_gerador", 1, 60, f.verAplic);
  str("serie_rps", 1, 10, f.IdentificacaoRps.Serie);
  str("rps", 1, 10, f.IdentificacaoRps.Numero);
  str("codigo_nbs", 1, 12, s.CodigoNBS);
  str("exterior_prestacao_servico", 1, 1, Exterior(s.CodigoPais));
  str("pais_local_prest", 1, 60, s.xPais);
  str("cidade_local_prest", 1, 60, s.MunicipioPrestacaoServico);
  str("uf_local_prest", 2, 2, s.UFPrestacao);
}

void TNFSeW_SigISSWeb::GerarConstrucaoCivil(TVexaXmlNode& n) {
  const auto& c = NFSe->ConstrucaoCivil;
  auto str = [&](const char* tag, int16_t min, int16_t max, const std::string& valor) {
    n.AppendChild(AddNode(tcStr, kID, tag, min, max, kSempre, valor));
  };
  str("cep_obra", 9, 9, c.Endereco.CEP);
  str("cidade_obra", 1, 60, c.Endereco.xMunicipio);
  str("uf_obra", 2, 2, c.Endereco.UF);
  str("bairro_obra", 1, 60, c.Endereco.Bairro);
  str("logradouro_obra", 1, 60, c.Endereco.Endereco);
  str("logradouro_numero_obra", 1, 10, c.Endereco.Numero);
  str("insc_imobiliaria_fiscal_obra", 1, 60, c.Art);
  str("cno_obra", 1, 60, c.CodigoObra);
  str("exterior_obra", 1, 1, Exterior(c.Endereco.CodigoPais));
  str("cidade_exterior_obra", 1, 60, "");
  str("estado_regiao_exterior_obra", 1, 60, "");
}

void TNFSeW_SigISSWeb::GerarIntermediario(TVexaXmlNode& n) {
  const auto& i = NFSe->Intermediario;
  auto str = [&](const char* tag, int16_t min, int16_t max, const std::string& valor) {
    n.AppendChild(AddNode(tcStr, kID, tag, min, max, kSempre, valor));
  };
  str("cnpj_cpf_intermediario", 1, 14, i.Identificacao.CpfCnpj);
  str("pessoa_intermediario", 1, 1, i.Identificacao.CpfCnpj.size() == 14 ? "J" : "F");
  str("exterior_intermediario", 1, 1, Exterior(i.Endereco.CodigoPais));
  str("ie_intermediario", 1, 14, i.Identificacao.InscricaoEstadual);
  str("im_intermediario", 1, 14, i.Identificacao.InscricaoMunicipal);
  str("razao_social_intermediario", 1, 60, i.RazaoSocial);
  str("endereco_intermediario", 1, 60, i.Endereco.Endereco);
  str("numero_ende_intermediario", 1, 60, i.Endereco.Numero);
  str("complemento_ende_intermediario", 1, 60, i.Endereco.Complemento);
  str("bairro_intermediario", 1, 60, i.Endereco.Bairro);
  str("cep_intermediario", 1, 60, i.Endereco.CEP);
  str("cidade_intermediario", 1, 60, i.Endereco.xMunicipio);
  str("uf_intermediario", 2, 2, i.Endereco.UF);
  str("pais_intermediario", 1, 60, i.Endereco.xPais);
  str("fone_intermediario", 1, 60, i.Contato.Telefone);
  str("email_intermediario", 1, 60, i.Contato.Email);
}

}  // namespace vexa
