#include "SigISSWeb.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Both forms read the four codes the writer gives, so that an RPS read is written again
// as it came.
TnfseSituacaoTributaria IssRetido(const std::string& ACodigo) {
  if (ACodigo == "S") return stRetencao;
  if (ACodigo == "F") return stRetidoForaMunicipio;
  if (ACodigo == "D") return stDevidoForaMunicipioNaoRetido;
  return stNormal;
}

}  // namespace

void TNFSeR_SigISSWeb::Configuracao() {
  TNFSeRClass::Configuracao();
  ElementosNota.push_back("notafiscal");
}

bool TNFSeR_SigISSWeb::LerXml() {
  PrepararLeitura("TNFSeR_SigISSWeb");
  TDocumentoLido doc(*this);
  tpXML = Arquivo.find("<numero_nf>") != std::string::npos ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe)
    LerXmlNfse(doc.Raiz());
  else
    LerXmlRps(doc.Raiz());
  return true;
}

void TNFSeR_SigISSWeb::LerTomador(const TVexaXmlNode* ANode) {
  auto& t = NFSe->Tomador;
  auto& id = t.IdentificacaoTomador;
  const std::string exterior = LerStr(ANode, "exterior_dest");
  id.CpfCnpj = LerStr(ANode, "cnpj_cpf_destinatario");
  if (exterior == "0") {
    // The kind the document states: a CPF (11 digits) is a person's and a CNPJ (14) a
    // company's; another number is of the kind "pessoa_destinatario" says.
    id.Tipo = LerStr(ANode, "pessoa_destinatario") == "J" ? tpPJdoMunicipio : tpPF;
    id.Tipo = id.PessoaFisica() ? tpPF : tpPJdoMunicipio;
  } else {
    id.Tipo = tpPJforaPais;
    // A taker abroad is written by its foreign number: kept there too, so that the
    // invoice read is written again as it came.
    id.Nif = id.CpfCnpj;
  }
  id.InscricaoEstadual = LerStr(ANode, "ie_destinatario");
  id.InscricaoMunicipal = LerStr(ANode, "im_destinatario");
  t.RazaoSocial = LerStr(ANode, "razao_social_destinatario");
  t.Endereco.Endereco = LerStr(ANode, "endereco_destinatario");
  t.Endereco.Numero = LerStr(ANode, "numero_ende_destinatario");
  t.Endereco.Complemento = LerStr(ANode, "complemento_ende_destinatario");
  t.Endereco.Bairro = LerStr(ANode, "bairro_destinatario");
  t.Endereco.CEP = LerStr(ANode, "cep_destinatario");
  t.Endereco.xMunicipio = LerStr(ANode, "cidade_destinatario");
  t.Endereco.UF = LerStr(ANode, "uf_destinatario");
  t.Endereco.xPais = LerStr(ANode, "pais_destinatario");
  t.Contato.Telefone = LerStr(ANode, "fone_destinatario");
  t.Contato.Email = LerStr(ANode, "email_destinatario");
}

void TNFSeR_SigISSWeb::LerComum(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  f.Prestador.IdentificacaoPrestador.CpfCnpj = LerStr(ANode, "cnpj_cpf_prestador");
  LerTomador(ANode);
  f.Numero = LerStr(ANode, "numero_nf");
  f.SeriePrestacao = LerStr(ANode, "serie");
  f.DataEmissao = LerData(ANode, "data_emissao", tcDatVcto);
  auto& s = f.Servico;
  auto& v = s.Valores;
  // Read in both forms, so that an RPS read is written again as it came.
  s.xFormaPagamento = LerStr(ANode, "forma_de_pagamento");
  s.Discriminacao = RestaurarQuebras(LerStr(ANode, "descricao"));
  s.ItemListaServico = LerStr(ANode, "id_codigo_servico");
  v.ValorServicos = LerDec(ANode, "valor_nf");
  v.ValorDeducoes = LerDec(ANode, "deducao");
  v.ValorLiquidoNfse = LerDec(ANode, "valor_servico");
  v.IssRetido = IssRetido(LerStr(ANode, "iss_retido"));
  v.Aliquota = LerDec(ANode, "aliq_iss");
  v.ValorIss = LerDec(ANode, "valor_iss");
  // The federal taxes, each with its base, rate and amount. The bases are the federal
  // taxes': the base of the ISS is none of them (LerXmlNfse, LerXmlRps).
  const struct {
    const char *bc, *aliq, *valor;
    double TValores::*aliquota;
    double TValores::*montante;
  } federais[] = {
      {"bc_pis", "aliq_pis", "valor_pis", &TValores::AliquotaPis, &TValores::ValorPis},
      {"bc_cofins", "aliq_cofins", "valor_cofins", &TValores::AliquotaCofins, &TValores::ValorCofins},
      {"bc_csll", "aliq_csll", "valor_csll", &TValores::AliquotaCsll, &TValores::ValorCsll},
      {"bc_irrf", "aliq_irrf", "valor_irrf", &TValores::AliquotaIr, &TValores::ValorIr},
      {"bc_inss", "aliq_inss", "valor_inss", &TValores::AliquotaInss, &TValores::ValorInss},
  };
  // The note's base: the first of the bases that states one (the writer writes the note's
  // in each), not the last (the INSS base, 0 on most notes). An NFS-e's is computed
  // (LerXmlNfse).
  v.BaseCalculo = 0;
  for (const auto& r : federais) {
    if (v.BaseCalculo == 0) v.BaseCalculo = LerDec(ANode, r.bc);
    v.*r.aliquota = LerDec(ANode, r.aliq);
    v.*r.montante = LerDec(ANode, r.valor);
  }
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  f.verAplic = LerStr(ANode, "sistema_gerador");
  f.IdentificacaoRps.Serie = LerStr(ANode, "serie_rps");
  f.IdentificacaoRps.Numero = LerStr(ANode, "rps");
  s.CodigoNBS = LerStr(ANode, "codigo_nbs");
  // Rendered abroad, in a country the document does not code: the service's address is
  // marked abroad (the model's mark), as the writer gives it back.
  if (LerStr(ANode, "exterior_prestacao_servico") == "1" && s.CodigoPais == 0) s.Endereco.UF = "EX";
  s.MunicipioPrestacaoServico = LerStr(ANode, "cidade_local_prest");
  s.UFPrestacao = LerStr(ANode, "uf_local_prest");
}

void TNFSeR_SigISSWeb::LerXmlNfse(const TVexaXmlNode* ANode) {
  LerComum(ANode);
  TNFSe& f = *NFSe;
  auto& p = f.Prestador;
  p.IdentificacaoPrestador.Tipo = LerStr(ANode, "pessoa_prestador") == "J" ? tpPJdoMunicipio : tpPF;
  p.IdentificacaoPrestador.InscricaoEstadual = LerStr(ANode, "ie_prestador");
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ANode, "im_prestador");
  p.RazaoSocial = LerStr(ANode, "razao_social_prestador");
  p.Endereco.Endereco = LerStr(ANode, "endereco_prestador");
  p.Endereco.Numero = LerStr(ANode, "numero_ende_prestador");
  p.Endereco.Bairro = LerStr(ANode, "bairro_prestador");
  p.Endereco.CEP = LerStr(ANode, "cep_prestador");
  p.Endereco.xMunicipio = LerStr(ANode, "cidade_prestador");
  p.Endereco.UF = LerStr(ANode, "uf_prestador");
  p.Contato.Telefone = LerStr(ANode, "fone_prestador");
  p.Contato.Email = LerStr(ANode, "email_prestador");

  auto& s = f.Servico;
  auto& v = s.Valores;
  VerificarSeConteudoEhLista(s.Discriminacao);
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  f.NaturezaOperacao =
      v.IssRetido == stRetidoForaMunicipio || v.IssRetido == stDevidoForaMunicipioNaoRetido ? no2 : no1;
  v.ValorIssRetido = v.IssRetido == stRetencao ? v.ValorIss : 0;
  // The NFS-e states no base of the ISS (its bases are the federal taxes'): computed, and
  // told. Its valor_servico (the amount of the service net of withholdings) stands, a 0
  // included; computed only when it is not stated.
  v.BaseCalculo = BaseCalculada(v);
  AlertarValorCalculado("BaseCalculo", v.BaseCalculo, kComoBase);
  TotalizarValores(v, ValorDeclarado(ANode, "valor_servico"));
  f.ValoresNfse.ValorLiquidoNfse = v.ValorLiquidoNfse;
  f.OptanteSimplesNacional = LerStr(ANode, "regime") == "S" ? snSim : snNao;
  f.SituacaoNfse = LerStr(ANode, "cancelada") == "S" ? snCancelado : snNormal;
  f.CodigoVerificacao = LerStr(ANode, "codigo");
  LerCampoLink();
}

void TNFSeR_SigISSWeb::LerXmlRps(const TVexaXmlNode* ANode) {
  LerComum(ANode);
  NFSe->Servico.xPais = LerStr(ANode, "pais_local_prest");
  LerDadosObra(ANode);
  LerDadosIntermediario(ANode);
}

void TNFSeR_SigISSWeb::LerDadosObra(const TVexaXmlNode* ANode) {
  auto& c = NFSe->ConstrucaoCivil;
  c.Endereco.CEP = LerStr(ANode, "cep_obra");
  c.Endereco.xMunicipio = LerStr(ANode, "cidade_obra");
  c.Endereco.UF = LerStr(ANode, "uf_obra");
  c.Endereco.Bairro = LerStr(ANode, "bairro_obra");
  c.Endereco.Endereco = LerStr(ANode, "logradouro_obra");
  c.Endereco.Numero = LerStr(ANode, "logradouro_numero_obra");
  c.Art = LerStr(ANode, "insc_imobiliaria_fiscal_obra");
  c.CodigoObra = LerStr(ANode, "cno_obra");
}

void TNFSeR_SigISSWeb::LerDadosIntermediario(const TVexaXmlNode* ANode) {
  auto& i = NFSe->Intermediario;
  i.Identificacao.CpfCnpj = LerStr(ANode, "cnpj_cpf_intermediario");
  i.Identificacao.InscricaoEstadual = LerStr(ANode, "ie_intermediario");
  i.Identificacao.InscricaoMunicipal = LerStr(ANode, "im_intermediario");
  i.RazaoSocial = LerStr(ANode, "razao_social_intermediario");
  i.Endereco.Endereco = LerStr(ANode, "endereco_intermediario");
  i.Endereco.Numero = LerStr(ANode, "numero_ende_intermediario");
  i.Endereco.Complemento = LerStr(ANode, "complemento_ende_intermediario");
  i.Endereco.Bairro = LerStr(ANode, "bairro_intermediario");
  i.Endereco.CEP = LerStr(ANode, "cep_intermediario");
  i.Endereco.xMunicipio = LerStr(ANode, "cidade_intermediario");
  i.Endereco.UF = LerStr(ANode, "uf_intermediario");
  i.Endereco.xPais = LerStr(ANode, "pais_intermediario");
  i.Contato.Telefone = LerStr(ANode, "fone_intermediario");
  i.Contato.Email = LerStr(ANode, "email_intermediario");
}

}  // namespace vexa
